// J8: record and come back in a compact window (480 × 800).
#include "journeys/record_and_come_back.h"

#include <gtest/gtest.h>

TEST(Journey, CompactRecordAndComeBack)
{
    sorv::test::recordAndComeBack({480, 800}, QStringLiteral("compact-record-and-come-back"));
}
