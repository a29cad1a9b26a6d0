// The network reading of one box over hand-set weights: the blank box, the
// dot that never runs the network, the black part in page coordinates, and
// digits ranked by what the weights make of the input.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "caffe/tests/WeightFile.h"
#include "jchar/smart/HandDnnReader.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/HeapCandFactory.h"
#include "velko/testing/MonoPage.h"

namespace {

using caffe_test::WeightFile;

using Factory = HeapCandFactory;

// Weights that pass one pixel through both convolutions and poolings; digit
// 0 scores the sum of the pooled map, digit 1 its negative, the others 0.
void SumWeights(WeightFile& file) {
  file.At(0, 0, 0) = 1.0f;
  file.At(2, 0, 0) = 1.0f;
  for (int k = 0; k < 16; ++k) file.At(4, 0, k) = 1.0f;
  file.At(6, 0, 0) = 1.0f;
  file.At(6, 1, 0) = -1.0f;
}

class HandDnnReaderTest : public EngineThreadTest {};

TEST_F(HandDnnReaderTest, BlankBoxDotAndDigits) {
  WeightFile file;
  SumWeights(file);
  HandDnnReader reader(file.data, file.Bytes());
  Factory factory;
  MonoPage page(200, 100);
  page.Fill(20, 30, 4, 4);    // a dot
  page.Fill(60, 20, 6, 40);   // a bar ("1")
  page.Fill(120, 10, 5, 1);   // 5 x 1: runs the network
  struct Case {
    TYR::ITYRRect box;
    char16_t first;
    int value;
    TYR::ITYRRect black;
    int runs;
  } cases[] = {
      {{150, 50, 190, 90}, u' ', 0, {0, 0, 0, 0}, 0},
      {{10, 25, 40, 45}, u'.', 100, {20, 30, 24, 34}, 0},
      {{50, 10, 80, 70}, u'0', 1000, {60, 20, 66, 60}, 1},
      {{110, 5, 130, 15}, u'0', 1000, {120, 10, 125, 11}, 1},
      // a box cut by the page's edge
      {{-10, -10, 30, 40}, u'.', 100, {20, 30, 24, 34}, 0},
  };
  for (const Case& c : cases) {
    const int before = reader.Runs();
    std::unique_ptr<TYR::tagITYRCandInf> r(reader.Read(page.im, c.box, &factory));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetCode(0), c.first) << c.box.Left();
    EXPECT_EQ(r->GetValue(0), c.value) << c.box.Left();
    EXPECT_TRUE(r->IsHankaku());
    EXPECT_EQ(r->Left(), c.black.Left()) << c.box.Left();
    EXPECT_EQ(r->Top(), c.black.Top()) << c.box.Left();
    EXPECT_EQ(r->Right(), c.black.Right()) << c.box.Left();
    EXPECT_EQ(r->Bottom(), c.black.Bottom()) << c.box.Left();
    EXPECT_EQ(reader.Runs() - before, c.runs) << c.box.Left();
    if (c.runs) {
      // digit 1 scores worst, the others tie between and keep their order
      EXPECT_EQ(r->GetCode(9), u'1');
      EXPECT_EQ(r->GetValue(9), 3000);
      for (int i = 1; i < 9; ++i) EXPECT_EQ(r->GetCode(i), u'0' + i + 1);
    }
  }
}

TEST_F(HandDnnReaderTest, NoRecordFromTheFactoryAndBadWeights) {
  WeightFile file;
  HandDnnReader reader(file.data, file.Bytes());
  Factory factory;
  factory.empty = true;
  MonoPage page(40, 40);
  try {
    reader.Read(page.im, TYR::ITYRRect(0, 0, 10, 10), &factory);
    ADD_FAILURE() << "no record was accepted";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 1);
  }
  try {
    HandDnnReader shortFile(file.data, file.Bytes() - 4);
    ADD_FAILURE() << "a short weight file was accepted";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 512);
  }
}

}  // namespace
