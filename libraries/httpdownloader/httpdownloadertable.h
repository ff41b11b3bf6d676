// The HTTPDownloader library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/httpdownloader.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_HTTPDOWNLOADER_FUNCTIONS(F) \
    F("bool", StartGet, "string url") \
    F("bool", StartPost, "string url, string postData") \
    F("bool", IsDownloading, "") \
    F("void", CancelDownload, "") \
    F("int", GetResponseSize, "") \
    F("bool", TakeResponseText, "ref string text") \
    F("bool", ReadResponseByte, "ref int value") \
    F("bool", ReadResponseInt, "ref int value") \
    F("bool", ReadResponseFloat, "ref float value") \
    F("bool", ReadResponseString, "ref string text") \
    F("bool", ConvertUtf8ToSjis, "ref string text") \
    F("bool", ConvertSjisToUtf8, "ref string text") \
    F("bool", EncodeLetterPairs, "ref string text") \
    F("bool", DecodeLetterPairs, "ref string text")
// clang-format on

namespace httpdownloader {

// The order of the list is the numbering, so inserting a row in the middle renumbers the functions
// after it. The dispatcher also compares by order: kReadResponseString must stay the last function
// that needs a downloader, and kDecodeLetterPairs the last of all.
enum EFunction : uint32_t { TAMSEL_HTTPDOWNLOADER_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// Built from the same list as the enum, so a function's row sits at the index equal to its number.
inline constexpr vormelvm::SHllFunctionDecl kHTTPDownloaderFunctions[] = {
    TAMSEL_HTTPDOWNLOADER_FUNCTIONS(TAMSEL_HLL_ROW)};
inline constexpr vormelvm::SHllLibraryTable kHTTPDownloaderLibrary{"HTTPDownloader", "httpdownloader",
                                                                   kHTTPDownloaderFunctions, ""};

}  // namespace httpdownloader
