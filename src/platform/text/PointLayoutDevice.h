// The device text is laid out on.
#pragma once

class QPaintDevice;

namespace ziv {

// 72 dots per inch, so one layout unit is one point: frames, fonts and tab stops are all in
// points, as the stored documents are.
QPaintDevice* pointLayoutDevice();

} // namespace ziv
