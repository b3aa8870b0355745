// For the sanitiser only: turns markup it has cleaned into safe HTML. Views never import this.
export { brandSafeHtml } from './safe';
