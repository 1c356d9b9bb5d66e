#pragma once

#include <QObject>
#include <QString>

namespace orvanta {

// The analysis back ends a developer can choose, in this order.
enum class ImageAnalysisImplementationType { portable, mac, windows };
// The text-recognition back ends a developer can choose, in this order.
enum class OcrImplementationType { mac, windows };

// The value's own name ("portable") and its text form ("ImageAnalysisImplementationType.portable").
QString nameOf(ImageAnalysisImplementationType value);
QString nameOf(OcrImplementationType value);
QString textForm(ImageAnalysisImplementationType value);
QString textForm(OcrImplementationType value);

// Chooses, while the application runs, which back end answers the picture analysis and which
// answers the text recognition. It reads the choices from the service locator when it is made;
// each change registers the chosen back end and everything built on it again, for the whole
// process and every feature that looks them up afterwards. Objects built earlier keep what they
// were built with. Destroying the helper undoes nothing.
class ImageProcessingTestHelper : public QObject {
    Q_OBJECT
public:
    explicit ImageProcessingTestHelper(QObject* parent = nullptr);

    OcrImplementationType ocrImplementation() const { return m_ocrImplementation; }
    ImageAnalysisImplementationType imageAnalysisImplementation() const
    {
        return m_imageAnalysisImplementation;
    }

    // Both replace the registrations also when the value is already the current one.
    void setImageAnalysisImplementation(ImageAnalysisImplementationType value);
    void setOcrImplementation(OcrImplementationType value);

Q_SIGNALS:
    void changed();

private:
    void detectCurrentImplementations();
    void updateImageAnalysisDataSource();
    void updateOcrDataSource();

    OcrImplementationType m_ocrImplementation = OcrImplementationType::mac;
    ImageAnalysisImplementationType m_imageAnalysisImplementation =
        ImageAnalysisImplementationType::portable;
};

} // namespace orvanta
