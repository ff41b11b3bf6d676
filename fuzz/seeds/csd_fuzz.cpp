// Seeds for csd_fuzz: files written by the store itself (every type, an empty store) with mode
// byte 0, and the same entries unpacked with mode byte 1.
#include <map>
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "libraries/packedsave/packedsave.h"

namespace {

// Turns a property table into two seeds that hold the same serialized entries, one packed as a CSD
// file behind a 0 byte and one left raw behind a 1 byte. The main function does this for an empty
// table and then for one with an entry of each of four types, which gives four files.
void Both(const std::string& dir, const std::string& name,
          const std::map<std::string, commonsystemdata::CProperty>& table) {
    const std::vector<uint8_t> data = commonsystemdata::BuildEntries(table);
    std::vector<uint8_t> image;
    if (!packedsave::Pack("CSD", data, image)) seedwriter::Fail(name);
    image.insert(image.begin(), 0);
    seedwriter::Write(dir, name + "-file", image);
    std::vector<uint8_t> raw = data;
    raw.insert(raw.begin(), 1);
    seedwriter::Write(dir, name + "-data", raw);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::map<std::string, commonsystemdata::CProperty> table;
    Both(dir, "empty", table);
    // Indexing creates the entry on first use. The type has to name the same field that is filled
    // on the next line.
    table["count"].type = commonsystemdata::kTypeInt;
    table["count"].intValue = -7;
    table["rate"].type = commonsystemdata::kTypeFloat;
    table["rate"].floatValue = 1.5f;
    table["\x83\x65\x83\x4C\x83\x58\x83\x67"].type = commonsystemdata::kTypeString;
    table["\x83\x65\x83\x4C\x83\x58\x83\x67"].text = "\x82\xA0 text";
    table["seen"].type = commonsystemdata::kTypeBool;
    table["seen"].boolValue = true;
    Both(dir, "every-type", table);
    return 0;
}
