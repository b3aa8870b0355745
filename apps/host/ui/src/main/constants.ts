// Background synchronisation of calendars, tasks and contacts starts this long after the frame.
export const STARTUP_BACKGROUND_SYNC_DELAY_MS = 20_000;
