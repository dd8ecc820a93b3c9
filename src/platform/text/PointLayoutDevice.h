// The device text is laid out on.
#pragma once

class QPaintDevice;

namespace ziv {

// 72 dots per inch, so one layout unit is one point: frames, fonts and tab stops are all in
// points, as the stored documents are.
QPaintDevice* pointLayoutDevice();

// Qt reads tab positions and picture sizes in units of its default resolution and scales them
// to the layout's; on the device above, points are handed over in these units.
double qtUnitsPerPoint();

} // namespace ziv
