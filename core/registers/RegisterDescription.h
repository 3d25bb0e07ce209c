#pragma once
#include <QString>
#include <QStringList>

// What makes one register differ from the others in searching, ordering, filtering and
// picking. The windows and RegisterSearch read it; the behaviour itself is shared.
struct RegisterDescription {
    QString codeField = QStringLiteral("KOD");
    QString nameField = QStringLiteral("NEV");
    // A typed text is looked up by code while it is at most codeLimit characters long and by
    // name while it is at most nameLimit long; 0 means "as long as the current row's text".
    int codeLimit = 5;
    int nameLimit = 10;
    bool restoresOrder = true;          // after a search the chosen order (`rendezettseg`) comes back
    bool ordersAtOpen = true;           // false: the stored order until the first search or order click
    bool positionsOnActivation = false; // locate the preset `betuk` when shown
    bool hasWordFilter = false;
    QStringList nameChoices{QStringLiteral("Megnevezés")}; // word-filter choices meaning the name column
    // Enter in the search edit itself: nothing, a search of the whole text (products), or a
    // case-sensitive lookup of the code (named days).
    enum class BetukEnter { Nothing, SearchText, LocateCodeExactCase };
    BetukEnter betukEnter = BetukEnter::Nothing;

    static const RegisterDescription& customers();
    static const RegisterDescription& products();
    static const RegisterDescription& towns();
    static const RegisterDescription& codes();
    static const RegisterDescription& namedDays();
};
