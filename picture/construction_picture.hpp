#pragma once
// The picture (SVG) of a ruler-and-compass construction: every circle and line drawn, the
// Carlyle circles told apart from the helper circles and numbered by stage, every constructed
// point numbered by its step, the vertex or the polygon on top, and the stages listed beside.
// Drawn from the construction's own coordinates; nothing is computed again.
#include <string>

#include "construction.hpp"

namespace gon::picture {

// One main view, framed as the eukleides and GeoGebra exports frame it (construct::MainView):
// the whole construction while the unit circle stays large enough in it (up to the 17-gon),
// else its first stages, with the neighbourhood of the unit circle beside it.
// For readers of the document: each point, circle and line is a group whose <title> names it
// ("O", "V (step 76)", "Carlyle circle C1: carlyle0 (step 27)", ...); the main view is the
// first clipped group, the view around the unit circle the second.
std::string ConstructionPicture(const construct::Construction& construction, bool standalone = true);

}  // namespace gon::picture
