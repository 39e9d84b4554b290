// Values between the host's value bytes and the copy of PLC memory. The
// caller holds the image mutex.
#pragma once

#include "dvp_driver.h"
#include "image/register_image.h"
#include "image/station_store.h"

namespace dvp {

void StoreBits(BitSpan bits, int start, int count, const QByteArray &values);
void StoreWords(WordSpan words, int start, int count, const QByteArray &values);
void StoreDoubleWords(DoubleWordSpan values, int start, int countWords, const QByteArray &bytes);
// Output bytes are written by index; bytes past the last index written stay.
void FetchBits(BitSpan bits, int start, int count, QByteArray &out);
void FetchWords(WordSpan words, int start, int count, QByteArray &out);
void FetchDoubleWords(DoubleWordSpan values, int start, int countWords, QByteArray &out);

void ApplyWriteToImage(const VarRequest &request, bool multiStation, RegisterImage &image,
                       StationRegisterList &store);

// Fills `out` as GetRegisterData does (count as the host counts it).
void FetchRegisterData(int deviceType, int offset, int station, int count, bool multiStation,
                       RegisterImage &image, StationRegisterList &store, QByteArray &out);

} // namespace dvp
