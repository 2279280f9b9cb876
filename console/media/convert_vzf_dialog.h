#pragma once
// One movie into a VZF file for the pixel mapper: the operator gives the size in pixels, the
// conversion runs on the media library's conversion thread, and its status lines, errors and
// progress show here until Done replaces Cancel and Convert. Closing the dialog while it converts
// stops the conversion, which leaves no half-made movie behind.
#include <QDialog>
#include <QString>
#include <cstddef>
#include <memory>

class ConversionWorkerThread;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class ThreadStatusSender;

class ConvertVZFDialog : public QDialog {
    Q_OBJECT
public:
    // converter: the converter program the conversion runs.
    explicit ConvertVZFDialog(QWidget* parent = nullptr, const QString& converter = QStringLiteral("ffmpeg"));
    ~ConvertVZFDialog() override;

    QString fileName() const { return file_name_; }
    int targetWidth() const { return width_; }
    int targetHeight() const { return height_; }
    ThreadStatusSender* statusSender() const { return sender_.get(); }

    QWidget* inputWidget = nullptr;
    QLineEdit* widthEdit = nullptr;
    QLineEdit* heightEdit = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* messageBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QPushButton* convertButton = nullptr;

public slots:
    void error(QString message);
    void status(QString message);
    void progress(size_t count, size_t total, QString message);
    void goConvert();
    void setFileName(QString f);
    void setWidth(QString w);
    void setHeight(QString h);

private:
    void inputsOn(bool e);

    QString file_name_;
    int width_ = 20;
    int height_ = 20;
    std::unique_ptr<ThreadStatusSender> sender_;
    std::unique_ptr<ConversionWorkerThread> worker_;
};
