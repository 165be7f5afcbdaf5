// J1: record and come back, in the app's own window size; then more takes in the waterfall vibe
// with the full bottom bar, and the library's wordmark while a row previews.
#include "journeys/record_and_come_back.h"

#include <gtest/gtest.h>

TEST(Journey, RecordAndComeBack)
{
    sorv::test::recordAndComeBack({}, QStringLiteral("record-and-come-back"), true);
}
