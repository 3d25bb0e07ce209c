#pragma once
#include "core/platform/Dialogs.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// What came of a step of logic: whether it went on, and what the user is to be told about
// it, each text with the box it goes in, in the order the boxes follow each other. Logic
// returns it and opens no box; the window that ran the step shows it once (show()).
class Outcome {
public:
    enum class Box { Message, Warning, Error };
    struct Notice {
        Box box;
        QString text;
    };

    Outcome() = default;
    // A step that stops; the text, when there is one, says why.
    static Outcome refused(const QString& text = {}, Box box = Box::Message)
    {
        Outcome o;
        o.ok_ = false;
        if (!text.isEmpty())
            o.notices_.append({box, text});
        return o;
    }
    static Outcome failed(const QString& text) { return refused(text, Box::Error); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }

    Outcome& message(const QString& text) { return tell(Box::Message, text); }
    Outcome& warning(const QString& text) { return tell(Box::Warning, text); }
    Outcome& error(const QString& text) { return tell(Box::Error, text); }
    // A later step's notices follow these; the whole stops where that step stopped.
    Outcome& operator+=(const Outcome& later)
    {
        notices_ += later.notices_;
        ok_ = ok_ && later.ok_;
        return *this;
    }

    const QList<Notice>& notices() const { return notices_; }
    QStringList texts() const
    {
        QStringList t;
        for (const Notice& n : notices_)
            t << n.text;
        return t;
    }

private:
    Outcome& tell(Box box, const QString& text)
    {
        notices_.append({box, text});
        return *this;
    }
    bool ok_ = true;
    QList<Notice> notices_;
};

// Shows the outcome's texts, each in its box, in order.
inline void show(const Outcome& o)
{
    for (const Outcome::Notice& n : o.notices()) {
        switch (n.box) {
        case Outcome::Box::Message:
            dialogs().message(n.text);
            break;
        case Outcome::Box::Warning:
            dialogs().warning(n.text);
            break;
        case Outcome::Box::Error:
            dialogs().error(n.text);
            break;
        }
    }
}

// Shows what came of the step and says whether it went on.
inline bool shown(const Outcome& o)
{
    show(o);
    return o.ok();
}

} // namespace platform
