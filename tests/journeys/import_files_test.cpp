// J2: import, in the app's own window size.
#include "journeys/import_files.h"

#include <gtest/gtest.h>

TEST(Journey, ImportFiles)
{
    sorv::test::importFiles({}, QStringLiteral("import"));
}
