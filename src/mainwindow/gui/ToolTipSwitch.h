#pragma once

// GTK 3 ignores its global tooltip settings, so tooltips are switched per widget:
// off on every widget of every top-level window (also those shown later), and on
// again only where they were switched off here. The tooltip texts stay.
void ApplyToolTipsEnabled(bool enabled);
