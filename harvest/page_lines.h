// A response as the page readers see it: its bytes checked whole, then its
// lines, with a cell the service broke over two lines put back on one.
#pragma once

#include <string>
#include <string_view>

#include "harvest/page_scan.h"

namespace orvane {

// Whether the bytes can be a page of the service: no zero byte, and every
// lead byte of code page 932 followed by a byte that can end its
// character. A page that fails is damaged on its way, never read with a
// byte dropped or taken for another.
bool IsWholeText(std::string_view bytes);

// The page's lines. A line that opens a cell and does not close it, where
// the next line goes on with the cell's text (not with markup that opens
// a table, a row or a cell), is joined with that line by a space: a raw
// line break inside a value must not cut the value short or shift the
// lines below it.
PageLines PageLinesOf(std::string_view bytes);

}  // namespace orvane
