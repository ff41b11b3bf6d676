// Filter sets from the definition data: "Ｅ＿音声加工" is a tree whose children are the sets; each
// child of a set is one filter entry, its kind under "種類" and its parameters beside it.
// Milliseconds become frames at the format's rate; delays, taps, windows, ratios, nesting and a
// set's total delay-line length are cut to the formatconst limits.
#pragma once

#include <string>

#include "exfile/exreader.h"
#include "sound/data/filterprocess.h"
#include "sound/data/waveformat.h"

namespace fenno {

// Every child entry of the tree, in order; entries of an unknown or empty kind, and those past
// the set's delay budget, are left out. Empty without a tree or a format.
FilterChain BuildFilterChain(IEXTreeReader* tree, IWaveFormat* format);
// One filter from an entry; empty for a missing tree or format, or an unknown or empty kind.
common::CInterfacePtr<IFilterProcess> CreateFilterProcess(IEXTreeReader* tree, IWaveFormat* format);
// The set of that name in the main EX list; empty when there is no such set.
FilterChain BuildNamedFilterChain(const std::string& filterSetName, IWaveFormat* format);

}  // namespace fenno
