#pragma once
// LexicorUtil: names of built-in resources from asset paths.
#include <string>
#include <string_view>

namespace drivetown {

namespace Lexicor {

class LexicorUtil {
public:
    // The part of `assetPath` after "Resources/" up to the first "." after
    // it: "Assets/Resources/English/Data.xml" -> "English/Data". Empty when the
    // path has no "/Resources/".
    static std::string GetResourceName(std::string_view assetPath);
};

}  // namespace Lexicor

}  // namespace drivetown
