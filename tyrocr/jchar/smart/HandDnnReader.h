// HandDnnReader: the digit network reading of one box of a page, the part of
// the network-backed recognizer's RecogNum that runs the network. It owns
// the network (built once over the weight file's bytes, which must outlive
// it); each Read copies the box into a square white work image, finds its
// black part, and ranks the ten digits by the network. The recognizer around
// it sets the digit class mask and falls back to the feature classifier
// where the processor lacks 256-bit vector instructions.
#pragma once
#include <cstddef>
#include <memory>
#include "caffe/Net.h"
#include "platform/export.h"
#include "velko/cand/ICandFactory.h"
#include "velko/image/TYRImageDesc.h"

class DLL_EXPORT HandDnnReader {
 public:
  // Refuses an unusable weight file with TYRException 512 (caffe::Net).
  HandDnnReader(const void* weights, size_t size);
  ~HandDnnReader();
  HandDnnReader(const HandDnnReader&) = delete;
  HandDnnReader& operator=(const HandDnnReader&) = delete;

  // Reads the box (page coordinates, clipped to the page) into a new record
  // from the factory: no black pixel gives the space (32, value 0) with an
  // empty rectangle; a black part of at most 4 x 4 pixels gives "." (46,
  // value 100) without running the network; otherwise all ten digits ranked
  // by value (1000 best .. 3000 worst). The record's rectangle is the black
  // part in page coordinates; it is half-width. No record from the factory:
  // TYRException 1 "TYRHand::RecogNum - 2".
  TYR::tagITYRCandInf* Read(const TYR::tagTYR_IMAGE& page, const TYR::ITYRRect& box, ICandFactory* factory);

  caffe::Net& Network() { return *m_pNet; }
  // Times the network ran (for tests).
  int Runs() const { return m_nRuns; }

 private:
  caffe::Net* m_pNet;
  int m_nRuns = 0;
};
