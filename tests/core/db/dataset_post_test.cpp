#include "TestEnv.h"
#include "core/db/Database.h"
#include "core/db/Dataset.h"

// A table read in id order keeps its rows across a post without reading them again;
// the rows seen must still be exactly those of the table.
TEST_F(DbTest, PostInIdOrderKeepsRowsInStep)
{
    db::Dataset ds(QStringLiteral("mszkifej"));
    ds.open();
    for (const char* kod : {"2026-00001", "2026-00002", "2026-00003"}) {
        ds.append();
        ds.setValue(QStringLiteral("KOD"), QString::fromLatin1(kod));
        ds.post();
        EXPECT_EQ(ds.text(QStringLiteral("KOD")), QString::fromLatin1(kod)) << "the new row is current";
    }
    ds.moveTo(1);
    ds.edit();
    ds.setValue(QStringLiteral("AVNEV1"), QStringLiteral("Módosított"));
    ds.post();
    EXPECT_EQ(ds.pos(), 1);
    EXPECT_EQ(ds.text(QStringLiteral("AVNEV1")), QStringLiteral("Módosított"));
    EXPECT_EQ(ds.find(QStringLiteral("KOD"), QStringLiteral("2026-00003"), 0), 2);

    db::Dataset fresh(QStringLiteral("mszkifej"));
    fresh.open();
    EXPECT_EQ(fresh.ids(), ds.ids());
    ds.moveTo(1);
    fresh.moveTo(1);
    EXPECT_EQ(fresh.text(QStringLiteral("AVNEV1")), ds.text(QStringLiteral("AVNEV1")));
}
