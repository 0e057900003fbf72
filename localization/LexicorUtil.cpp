/*
 * Cuts a resource name out of an asset path by plain text search.
 */
#include "localization/LexicorUtil.h"

namespace drivetown {

namespace Lexicor {

std::string LexicorUtil::GetResourceName(std::string_view assetPath) {
    constexpr std::string_view kFolder = "/Resources/";
    const std::size_t at = assetPath.find(kFolder);
    if (at == std::string_view::npos) return {};
    const std::string_view rest = assetPath.substr(at + kFolder.size());
    // Without a dot, find gives npos and substr keeps the whole rest.
    return std::string(rest.substr(0, rest.find('.')));
}

}  // namespace Lexicor

}  // namespace drivetown
