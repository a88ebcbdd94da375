// The programs' texts that many tests expect, taken from the programs' catalogues, so that a
// text changed fails the tests of that text only; a test of the text itself pins it.
#pragma once

#include <string>

#include "compressor_messages.h"
#include "descompressor_messages.h"
#include "shared_messages.h"

// Each run's first line.
inline const std::string kDescompressorBannerLine = descompressor_messages::kBanner.format() + "\n";
inline const std::string kCompressorBannerLine = compressor_messages::kBanner.format() + "\n";
// The usage as compressor's refusals of a command line end, pinned here once.
inline const std::string kCompressorUsage =
    "Uso:\ncompressor.exe [-p <base> <tamanho>] [-o] [-c] [-s <arquivo>] [-b <patch.bps|patch.ips>] [-a <rom>] [-e] [-n]\n\n";
// What a stopped run says last.
inline const std::string kInterruptedLine = kInterrupted.format() + "\n";
