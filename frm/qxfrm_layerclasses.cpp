// The table of the engine's layer classes, by the names scripts use in
// "layer.create <name> class=<class> z=<z>".
#include <cstring>

#include "frm/qxfrm_anim.h"
#include "frm/qxfrm_button.h"
#include "frm/qxfrm_floatingnumber.h"
#include "frm/qxfrm_floatingtext.h"
#include "frm/qxfrm_inputtext.h"
#include "frm/qxfrm_layer.h"
#include "frm/qxfrm_layerimage.h"
#include "frm/qxfrm_layerkeys.h"
#include "frm/qxfrm_layersprite.h"
#include "frm/qxfrm_layersurface.h"
#include "frm/qxfrm_loadbar.h"

// Turns a class name from a script into a new layer by comparing it with the known names one after
// another. The match is exact and case-sensitive, so "Image" gives null, as a null pointer does.
// Each successful call makes a separate object with new, which passes to the caller; its name,
// z-order and keys are still to be set.
CLayer* qxfrm_CreateLayerClass(const char* className) {
    if (!className) return nullptr;
    if (strcmp(className, "image") == 0) return new CLayerImage;
    if (strcmp(className, "sprite") == 0) return new CLayerSprite;
    if (strcmp(className, "loadbar") == 0) return new CLayerLoadBar;
    if (strcmp(className, "surface") == 0) return new CLayerSurface;
    if (strcmp(className, "floatingtext") == 0) return new CLayerFloatingText;
    if (strcmp(className, "inputtext") == 0) return new CLayerInputText;
    if (strcmp(className, "floatingnumber") == 0) return new CLayerFloatingNumber;
    if (strcmp(className, "anim") == 0) return new CLayerAnim;
    if (strcmp(className, "button") == 0) return new CLayerButton;
    if (strcmp(className, "keys") == 0) return new CLayerKeys;
    return nullptr;
}
