export function readWindowsZones(xml: string): [string, string][];
