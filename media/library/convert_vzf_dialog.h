#pragma once
// The console's movie converter: one movie file made into a VZF movie of the pixel mapper's movie
// folder at a chosen size in pixels. The conversion runs on a thread of its own; its status lines,
// errors and progress show in the dialog, whose Cancel becomes Done at the end.
#include "media/library/vzf_movie.h"

#include <QDialog>
#include <QString>
#include <QThread>
#include <cstddef>
#include <memory>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class ThreadStatusSender;
class FormatConversion;
class IStatusReceiver;

// The conversion of movies to VZF on its own thread: convertToVZFSignal queues one; its reports go
// to the receiver given (from that thread).
class ConversionWorkerThread : public QObject {
    Q_OBJECT
public:
    ConversionWorkerThread(IStatusReceiver* receiver, const QString& converterProgram);
    ~ConversionWorkerThread() override;

signals:
    void convertToVZFSignal(VZFConvertInfo info);

private:
    QThread thread_;
    QObject* worker_ = nullptr;   // lives on thread_
    std::shared_ptr<FormatConversion> conversion_;
};

class ConvertVZFDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConvertVZFDialog(QWidget* parent = nullptr, const QString& converterProgram = QStringLiteral("ffmpeg"));
    ~ConvertVZFDialog() override;

    int targetWidth() const { return width_; }
    int targetHeight() const { return height_; }
    QString fileName() const { return fileName_; }

public slots:
    void error(const QString& message);
    void status(const QString& message);
    void progress(size_t count, size_t total, const QString& message);
    void goConvert();
    void setFileName(const QString& f);
    void setWidth(const QString& w);
    void setHeight(const QString& h);

private:
    void enableInputs(bool on);

    QWidget* inputWidget_ = nullptr;
    QLineEdit* widthEdit_ = nullptr;
    QLineEdit* heightEdit_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* messageBox_ = nullptr;
    QDialogButtonBox* buttonBox_ = nullptr;
    QPushButton* convertButton_ = nullptr;
    QString fileName_;
    int width_ = 20;
    int height_ = 20;
    std::unique_ptr<ThreadStatusSender> statusSender_;
    std::unique_ptr<ConversionWorkerThread> worker_;
};
