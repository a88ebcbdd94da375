// The programs' texts that tests expect, taken from the programs' catalogues: a test names the
// message it expects and its values, so that a text changed fails only the one table that pins
// every whole text (catalogue_test.cpp).
#pragma once

#include <string>
#include <type_traits>

#include "text_encoding.h"

#include "compressor_messages.h"
#include "descompressor_messages.h"
#include "shared_messages.h"

// A message's text as a run prints it, in the language of the messages and the encoding the
// tests pin (Windows-1252), without its line end: for a message that a test finds among
// others, or one that another text holds.
template <class... Values>
std::string saidBare(const Message<Values...>& message, const std::type_identity_t<Values>&... values)
{
    return localText(message.format(values...));
}
// The same with the line end its printer adds.
template <class... Values>
std::string said(const Message<Values...>& message, const std::type_identity_t<Values>&... values)
{
    const std::string text = saidBare(message, values...);
    switch (message.ending()) {
    case Ending::line: return text + "\n";
    case Ending::paragraph: return text + "\n\n";
    case Ending::none: break;
    }
    return text;
}

// Each run's first line.
inline const std::string kDescompressorBannerLine = descompressor_messages::kBanner.format() + "\n";
inline const std::string kCompressorBannerLine = compressor_messages::kBanner.format() + "\n";
// The usage as compressor's refusals of a command line end, pinned here once.
inline const std::string kCompressorUsage =
    "Uso:\ncompressor.exe [-p <base> <tamanho>] [-o] [-c] [-s <arquivo>] [-b <patch.bps|patch.ips>] [-a <rom>] [-e] [-n]\n\n";
// What a stopped run says last.
inline const std::string kInterruptedLine = kInterrupted.format() + "\n";
