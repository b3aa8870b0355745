// The diagnostic report: the shell's log with every e-mail address masked, under a short header,
// and its file name.

const ADDRESS = /[A-Za-z0-9._%+-]+@(?:[A-Za-z0-9-]+\.)+[A-Za-z]{2,}/g;

export function redactAddresses(text: string): string {
  return text.replace(ADDRESS, '<adresse>');
}

export interface ReportInput {
  product: string;
  version: string;
  userAgent: string;
  locale: string;
  now: Date;
  log: string;
}

export function buildReport(input: ReportInput): string {
  const text = `${input.product} ${input.version}\nSystème : ${input.userAgent}\nLangue : ${input.locale}\nDate : ${input.now.toISOString()}\n\n${input.log}`;
  return redactAddresses(text);
}

/** "quillane-journal-20261219-0955.txt": the product in lower case, the UTC date and time. */
export function reportFileName(product: string, now: Date): string {
  const p = (n: number, w = 2): string => String(n).padStart(w, '0');
  const stamp = `${p(now.getUTCFullYear(), 4)}${p(now.getUTCMonth() + 1)}${p(now.getUTCDate())}-${p(now.getUTCHours())}${p(now.getUTCMinutes())}`;
  return `${product.toLowerCase().replace(/[^a-z0-9]+/g, '-')}-journal-${stamp}.txt`;
}

/** The report's text for the beta endpoint: the comment, then the end of the report, within 8,000 characters. */
export function endpointText(comment: string, report: string, limit = 8_000): string {
  const head = `${comment}\n\n--- journal ---\n`;
  const room = Math.max(0, limit - head.length);
  return head + (report.length > room ? report.slice(report.length - room) : report);
}
