// English texts of diagnostics.
export default {
  'diagnostics.report': 'Report this problem',
} as const;
