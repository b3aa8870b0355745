// Open trackers: the mail-tracking services whose images report an opening, and the path shapes
// of the open pixels that senders host themselves.

/** Hosts of mail-tracking and campaign services; a subdomain of one is one of them. */
export const TRACKER_DOMAINS: readonly string[] = [
  'list-manage.com', 'mcsv.net', 'mailchimp.com', 'sendgrid.net', 'mandrillapp.com', 'mailgun.org',
  'mjt.lu', 'mailjet.com', 'sendibt3.com', 'sendibm1.com', 'brevo.com', 'sendinblue.com',
  'hubspotemail.net', 'hs-analytics.net', 'hubspotlinks.com', 'exct.net', 'exacttarget.com',
  'pardot.com', 'mktdns.com', 'rs6.net', 'constantcontact.com', 'createsend1.com', 'cmail19.com',
  'cmail20.com', 'klaviyomail.com', 'klclick.com', 'mailtrack.io', 'yesware.com', 'getnotify.com',
  'bananatag.com', 'mailfoogae.appspot.com', 'mixmax.com', 'intercom-mail.com', 'customeriomail.com',
  'sparkpostmail.com', 'pstmrk.it', 'emltrk.com', 'mlsend.com', 'sailthru.com', 'rsys5.net',
  'convertkit-mail.com', 'superhuman.com',
];

const OPEN_PIXEL_PATH = /\/(?:wf\/open|track\/open|trk\/open|email\/open|open\.php|open\.aspx|open\.gif|open\.png)(?=[/?#.]|$)/i;

/** True when the host is a tracking service or one of its subdomains. */
export function isTrackerHost(host: string): boolean {
  const h = host.toLowerCase().replace(/\.+$/, '');
  return TRACKER_DOMAINS.some((domain) => h === domain || h.endsWith(`.${domain}`));
}

/** True when the path of an absolute URL holds an open-pixel segment. */
export function hasOpenPixelPath(normalised: string): boolean {
  const m = /^(?:[a-z][a-z0-9+.-]*:)?\/\/[^/?#]*([^#]*)/i.exec(normalised);
  return m !== null && OPEN_PIXEL_PATH.test(m[1]!.split('?')[0]!);
}
