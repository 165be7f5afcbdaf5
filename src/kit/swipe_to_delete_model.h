#pragma once

// A list card that slides left to reveal a close and a delete button behind its trailing edge.
// A drag is taken over only once it runs more sideways than up or down (so the list keeps
// scrolling); on release the card snaps open past one button width, else closed. A tap opens
// the card's item only while the card is closed. The QML container SwipeToDelete forwards the
// pointer and animates `offset` whenever `following` is false. Main thread only.

#include <QObject>

#include <optional>

namespace sorv {

class KitServices;

class SwipeToDeleteModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("kit/kit_services.h")
    Q_PROPERTY(sorv::KitServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(qreal buttonWidth READ buttonWidth WRITE setButtonWidth NOTIFY buttonWidthChanged)
    // Always within [−2 × buttonWidth, 0].
    Q_PROPERTY(qreal offset READ offset NOTIFY offsetChanged)
    // A drag has been taken over and the card follows the finger (no animation).
    Q_PROPERTY(bool following READ following NOTIFY followingChanged)
    Q_PROPERTY(bool buttonsVisible READ buttonsVisible NOTIFY offsetChanged)

public:
    static constexpr double kMinimumDragDistance = 25.0;
    static constexpr double kButtonsShowPast = 8.0;
    static constexpr double kSnapSeconds = 0.15;

    explicit SwipeToDeleteModel(QObject* parent = nullptr);

    KitServices* services() const { return services_; }
    void setServices(KitServices* services);
    qreal buttonWidth() const { return buttonWidth_; }
    void setButtonWidth(qreal w);
    qreal offset() const { return offset_; }
    bool following() const { return dragBase_.has_value(); }
    bool buttonsVisible() const { return offset_ < -kButtonsShowPast; }

    // Translation from where the drag began; the recogniser starts after 25 points of travel.
    Q_INVOKABLE void dragChanged(qreal tx, qreal ty);
    Q_INVOKABLE void dragEnded();
    Q_INVOKABLE void tap();
    Q_INVOKABLE void closeButton();
    Q_INVOKABLE void deleteButton();

signals:
    void servicesChanged();
    void buttonWidthChanged();
    void offsetChanged();
    void followingChanged();
    // The closed card was tapped: open its item.
    void tapped();
    void deleteRequested();

private:
    void setOffset(qreal offset);
    void setDragBase(std::optional<qreal> base);
    void softImpact();

    KitServices* services_ = nullptr;
    qreal buttonWidth_ = 56;
    qreal offset_ = 0;
    std::optional<qreal> dragBase_;
};

} // namespace sorv
