#pragma once
// SystemLinks: opening links and sharing, as the phone's system does.
//
// OpenUrl opens only http, https and mailto addresses without spaces or
// control characters; anything else is refused with a warning. A desktop
// with a display and an opener ("xdg-open" on the PATH) gets the address as
// one argument of that program, started without a shell; otherwise the
// address is printed ("open: <address>").
//
// Share has no share sheet on a desktop: it prints what would be shared
// ("share: <text> | <image>") and answers whether the image is there.
//
// Limits: main thread only; the opener is not waited for.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dt {

class SystemLinks {
public:
    // Whether the address may be opened.
    static bool IsAllowedUrl(std::string_view url);
    // Whether it was handed on (to the opener or printed).
    static bool OpenUrl(std::string_view url);
    static bool Share(std::string_view text, std::string_view imagePath, std::string_view chooserTitle);

    // Percent-encodes everything but letters, digits and - _ . ~ (for a mail subject).
    static std::string Encode(std::string_view text);

    // Tests replace how a program is started (argv[0] is the program) and
    // where the printed lines go; empty functions restore the system's.
    static void SetLauncherForTests(std::function<bool(const std::vector<std::string>&)> launch);
    static void SetPrinterForTests(std::function<void(const std::string&)> print);
    static void ResetForTests();
};

}  // namespace dt
