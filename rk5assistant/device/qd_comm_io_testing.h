// Test access to the port table. With the device locks, one process holds at
// most one port per device model, so a full table can only be set up by
// reserving slots directly.
#pragma once

// Occupies up to count free slots with reserved entries that no call
// accepts as a port; returns how many were taken.
int QdCommIo_TestReserveSlots(int count);
// Frees every reserved slot.
void QdCommIo_TestReleaseSlots();
