#pragma once

#include <QImage>
#include <QString>
#include <vector>

/// One picture of the window for the documents: a named recipe that makes a
/// ShotWindow (the real main window), drives it to a state and returns its
/// picture.
/// Recipes register themselves, each file of them with its own
/// Shot::Registration objects, so that a new picture is a new function in a
/// file of its own and the program lists it without being told.
struct Shot {
    /// The recipe; `scenes` is the folder of the bundled scenes.
    using Take = QImage (*)(const QString& scenes);

    const char* name;    ///< the picture's file name without .png
    const char* subject; ///< one line: what it shows, for --list
    Take take;

    /// Every registered shot, in name order.
    static std::vector<Shot> all();

    /// Adds a shot to the list when constructed (at start-up, as a static).
    struct Registration {
        Registration(const char* name, const char* subject, Take take);
    };
};
