// The table of the engine's layer classes, by the names scripts use in
// "layer.create <name> class=<class> z=<z>".
#include <cstring>

#include "frm/qxfrm_layer.h"

CLayer* qxfrm_CreateLayerClass(const char* className) {
    (void)className;
    return nullptr;
}
