// The running version of this build and the product's name (a test keeps the version equal to
// package.json's).
export const APP_VERSION = '0.1.205';
export const PRODUCT_NAME = 'QUILLANE';
/** Where diagnostics and suggestions are mailed (a setting of the build). */
export const SUPPORT_ADDRESS = 'support@quillane.eu';
