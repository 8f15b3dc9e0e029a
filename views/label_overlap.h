#pragma once

#include <QRectF>
#include <vector>

// Which text boxes to draw so that none covers another: boxes marked
// `always` (axis titles) are kept, then the others in order, each only when
// it meets no box kept so far. For tick labels that pile up when the 3D box
// is seen flat or edge-on.
std::vector<bool> labels_kept(const std::vector<QRectF>& boxes, const std::vector<bool>& always);
