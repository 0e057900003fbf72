#pragma once
// Surface materials: the lit kinds the world is made of, each a material
// with a named set of properties the game can paint (the main colour is
// always "_Color"; everything else keeps the kind's look), and the
// procedural textures they wear, made when asked (at load, not per frame).
//
// Kinds (MakeSurface's `kind`, spelled as shown) and what they set:
//   "PaintedMetal"  car paint: _Color, _Glossiness 0.85 (a sharp highlight),
//                   _Reflectivity 0.12 (a little sky in the paint)
//   "Glass"         Transparent: _Color (blue-grey, alpha 0.55), _Glossiness 0.95,
//                   _Reflectivity 0.85 (the sky, strongest at flat angles)
//   "Rubber"        tyres and trim: _Color near black, _Glossiness 0.08
//   "Chrome"        rims and bumpers: _Color light grey, _Glossiness 1, _Reflectivity 0.6
//   "Lamp"          head, tail and street lamps: _Color, _EmissionColor (the lamp's glow)
//   "Asphalt"       _MainTex asphalt grain, _Glossiness 0.1
//   "Road"          asphalt with a dashed centre line and solid edge lines
//                   along the texture's V; _MainTex scale sets the dash length
//   "Crossing"      asphalt with zebra stripes across U
//   "Kerb"          alternating light and dark stripes along U
//   "Concrete"      _MainTex concrete grain, _Glossiness 0.12
//   "Brick"         _MainTex brick rows with mortar, _Glossiness 0.05
//   "Grass"         _MainTex grass grain, _Glossiness 0.02
//   "Water"         _Color deep blue, _MainTex ripples scrolled by _ScrollSpeed
//                   (x, y: texture repeats a second), _Waves 0.12 (moving ripples
//                   in the light), _Reflectivity 0.65, _Glossiness 0.9
//   "Facade"        building walls: _MainTex a block of 4 x 4 window bays
//                   (one repeat is 4 bays wide and 4 storeys high: scale the
//                   texture by the wall's size), _EmissionMap the same windows,
//                   some lit brighter than others, _EmissionColor black by day;
//                   the night lights the windows by setting _EmissionColor.
// Unknown kinds give a plain Standard material and a warning in the log.
//
// Properties the lit shader reads besides those of "Standard" (Material.h):
//   _EmissionMap (texture, multiplies _EmissionColor), _Reflectivity (float 0..1),
//   _ScrollSpeed (colour, x and y used), _Waves (float).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Texture.h"

namespace dt {

// The kinds MakeSurface knows, in the order above.
const std::vector<std::string_view>& SurfaceKinds();
// A new material of `kind` named `name` (the kind's name when empty).
std::shared_ptr<Material> MakeSurface(std::string_view kind, std::string name = {});

// Procedural textures, `size` pixels a side (clamped to 16..1024), the same
// picture for the same seed.
namespace procedural {
std::shared_ptr<Texture> Asphalt(int size = 128, unsigned seed = 1);
std::shared_ptr<Texture> RoadMarkings(int size = 128, unsigned seed = 1);
std::shared_ptr<Texture> Crossing(int size = 128, unsigned seed = 1);
std::shared_ptr<Texture> KerbStripes(int size = 64);
std::shared_ptr<Texture> Concrete(int size = 128, unsigned seed = 2);
std::shared_ptr<Texture> Brick(int size = 128, unsigned seed = 3);
std::shared_ptr<Texture> Grass(int size = 128, unsigned seed = 4);
std::shared_ptr<Texture> Ripples(int size = 128, unsigned seed = 5);
// The facade's walls and windows, and the mask of its windows' light.
std::shared_ptr<Texture> Facade(int size = 128, unsigned seed = 6);
std::shared_ptr<Texture> FacadeWindows(int size = 128, unsigned seed = 6);
}  // namespace procedural

}  // namespace dt
