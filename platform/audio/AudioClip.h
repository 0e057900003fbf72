#pragma once
// AudioClip: a named sound of a known length. Clips are shared between the
// sources that play them (std::shared_ptr); a clip never changes once made.
//
// Limits: holds no samples yet; the sound device that plays them fills that in.
#include <memory>
#include <string>

namespace dt {

class AudioClip {
public:
    // A negative or non-finite length counts as 0 (an empty clip).
    AudioClip(std::string name, float lengthSeconds);

    const std::string& name() const { return name_; }
    float length() const { return length_; }

private:
    std::string name_;
    float length_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace dt
