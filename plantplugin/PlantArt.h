// The plug-in's pictures, drawn with the indexed canvas of artkit: the
// toolbar strip (bitmap 335: save as, delete, copy to all; 16 x 15 each) and
// the two dialog icons (287 model parameters: a step response on a chart;
// 277 disturbance: a wave with spikes). No file is read.
#pragma once

#include <QImage>

namespace kvx {

QImage PlantToolbarStrip();
QImage PlantIcon(unsigned id);

}  // namespace kvx
