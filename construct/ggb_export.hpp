#pragma once
// The construction as a GeoGebra file: a zip holding geogebra.xml, every step a GeoGebra
// command on the ones before, so that dragging O or E plays the whole construction again.
// Written in GeoGebra's file format 4.0 and checked with GeoGebra 4.0.34 (Debian 12's). A name
// with "_" (an N-gon's prime and node, a17_3) is written with "n" there (a17n3): GeoGebra reads
// "_" as an index.
#include <string>
#include <string_view>

#include "construction.hpp"

namespace gon::construct {

// geogebra.xml: the construction, the window, and a view that frames it (as the other exports
// do). An intersection of a line or circle with a circle is GeoGebra's Intersect, whose two
// points are hidden, and an If that picks one of them by the construction's orientation rule.
std::string GeoGebraXml(const Construction& construction);

// The .ggb file: GeoGebraXml in a zip.
std::string GeoGebraFile(const Construction& construction);

// A zip archive holding one file, stored uncompressed. A .ggb needs no more, and writing it
// here spares the companion a zip library in every build (Windows and the cross builds
// included). std::length_error beyond the 4 GiB of a zip without its 64-bit extension.
std::string StoredZip(std::string_view fileName, std::string_view content);

}  // namespace gon::construct
