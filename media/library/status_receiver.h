#pragma once
// What a long media job reports: errors, status texts, the progress of the whole job and of its
// current item.
#include <QString>
#include <cstddef>

class IStatusReceiver {
public:
    virtual ~IStatusReceiver() = default;
    virtual void error(const QString& message) = 0;
    virtual void status(const QString& message) = 0;
    virtual void progress(size_t count, size_t total, const QString& message) = 0;
    virtual void partProgress(size_t count, size_t total, const QString& message) = 0;
};
