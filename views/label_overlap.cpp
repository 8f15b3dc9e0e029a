/*
 * Chooses boxes greedily in two passes, so that a box marked always also blocks ordinary boxes
 * listed before it. Entries missing from a shorter always count as false.
 */
#include "views/label_overlap.h"

std::vector<bool> labels_kept(const std::vector<QRectF>& boxes, const std::vector<bool>& always) {
    std::vector<bool> kept(boxes.size(), false);
    std::vector<QRectF> taken;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (i < always.size() && always[i]) {
            // Kept without a test, even when two such boxes overlap.
            kept[i] = true;
            taken.push_back(boxes[i]);
        }
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (kept[i]) continue;
        bool free = true;
        for (const QRectF& t : taken)
            if (t.intersects(boxes[i])) {
                free = false;
                break;
            }
        if (!free) continue;
        kept[i] = true;
        taken.push_back(boxes[i]);
    }
    return kept;
}
