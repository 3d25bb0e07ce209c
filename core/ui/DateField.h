#pragma once
#include <QDate>
#include <QLineEdit>

class QAction;

// The date field of every window: a line edit that shows its date as "yyyy.MM.dd" and
// takes a whole date typed over it, plus a calendar behind its button (or Alt+Down, F4).
// What is typed is taken when the field is left, on Enter, or when the window asks
// (commit()); a text that is no date is refused with a message and stays in the field,
// selected, for correction (Escape brings back the date the field held). Leaving it for a
// button says nothing yet: a cancel goes through, a confirming button asks commit(). An empty field
// is no date (NULL): shown empty, and taken only where the field allows it.
class DateField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool emptyAllowed READ emptyAllowed WRITE setEmptyAllowed)
public:
    explicit DateField(QWidget* parent = nullptr);

    // The date taken last; invalid when the field is empty.
    QDate date() const { return value_; }
    // Shows `d` (an invalid date as empty) without signalling an edit.
    void setDate(const QDate& d);

    bool emptyAllowed() const { return emptyAllowed_; }
    void setEmptyAllowed(bool on) { emptyAllowed_ = on; }
    // What the messages call the field ("számla kelte"); "dátum" unless set.
    void setCaption(const QString& caption) { caption_ = caption; }

    // Takes what was typed. False when it was refused: the message is shown, the text
    // stays selected in the field, and date() is still the former date.
    bool commit();
    // The calendar, opened at the field's date or today. True when a day was chosen.
    bool pickFromCalendar();

    // The message for a refused text.
    QString refusal(const QString& typed) const;
    QString emptyRefusal() const;

    // Never narrower than a whole date with the calendar button.
    QSize minimumSizeHint() const override;

signals:
    // The user changed the date (typed and taken, or chosen in the calendar).
    void dateEdited(const QDate& d);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool pending() const;
    bool acceptable() const; // what is typed would be taken
    void take(const QDate& d);

    QDate value_;
    bool emptyAllowed_ = false;
    bool refusing_ = false; // a refusal's box is open
    QString caption_ = QStringLiteral("dátum");
    QAction* calendar_;
};
