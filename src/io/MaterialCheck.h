#pragma once

#include "io/SceneLoader.h"

class FindingList;
class XmlNode;

/// What the scene check says of the materials beyond their names: an id
/// given again (the table keeps the last material made with it, as the
/// loader fills it), and a refractive index of 0, through which nothing is
/// ever seen. Each finding stands at the attribute at fault.
class MaterialCheck {
public:
    /// `materials` is the element the loader read, `made` what it made of it.
    static void check(const char* path, const XmlNode& materials, const SceneLoader::Made& made,
                      FindingList& findings);
};
