// French texts of diagnostics.
export default {
  'diagnostics.report': 'Signaler ce problème',
} as const;
