// Spacing, font sizes, text size steps and densities.

/** Spacing steps, each that many sixteenths of a rem times the density unit. */
export const SPACE_STEPS = [2, 4, 6, 8, 10, 12, 16, 20, 24, 32, 40] as const;

export const DENSITY_UNITS: Readonly<Record<string, string>> = { compact: '0.72', spacious: '1.35' };

export const FONT_SIZES: ReadonlyArray<readonly [string, string]> = [
  ['--ql-fs-2xs', '0.6875rem'], ['--ql-fs-xs', '0.75rem'], ['--ql-fs-sm', '0.8125rem'],
  ['--ql-fs-md', '0.9375rem'], ['--ql-fs-lg', '1.2rem'], ['--ql-fs-xl', '1.5rem'],
];

export const TEXT_ZOOM_STEPS = [80, 90, 100, 110, 125, 150, 175, 200] as const;

/** CSS length of a spacing step, e.g. 16 → "calc(1rem * var(--ql-space-unit))". */
export function spaceValue(step: number): string {
  return `calc(${step / 16}rem * var(--ql-space-unit))`;
}
