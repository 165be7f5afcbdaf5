// J2 in the compact window (part of J8).
#include "journeys/import_files.h"

#include <gtest/gtest.h>

// The compact window: below 600 points wide.
TEST(Journey, CompactImportFiles)
{
    sorv::test::importFiles({480, 800}, QStringLiteral("compact-import"));
}
