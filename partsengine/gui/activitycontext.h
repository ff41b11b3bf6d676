// Links between parts are stored by name in activity text: the activity a part block belongs to
// turns its parts' numbers into names while writing and names back into numbers while reading.
#pragma once

#include <cstdint>
#include <string>

namespace partsengine {

class IActivityContext {
public:
    // The activity name of a part number; empty when the part is not in the activity.
    virtual std::string GetPartsName(int32_t partsNumber) const = 0;
    // The part number of an activity name; 0 when the name is not in the activity.
    virtual int32_t GetPartsNumber(const std::string& name) const = 0;

protected:
    ~IActivityContext() = default;
};

}  // namespace partsengine
