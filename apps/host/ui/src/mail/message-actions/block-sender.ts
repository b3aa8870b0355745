// The rule that sends a sender's (or a whole domain's) mail to the junk folder from now on.

export type BlockTarget = 'address' | 'domain';

export interface BlockRule {
  id: string;
  name: string;
  enabled: true;
  order: 0;
  match: 'any';
  conditions: Array<{ field: 'from'; operator: 'equals' | 'endsWith'; value: string }>;
  actions: Array<{ kind: 'move'; destFolderId: string }>;
  stopProcessing: true;
}

const domainOf = (address: string): string => address.slice(address.lastIndexOf('@') + 1).toLowerCase();

/** Whether blocking the whole domain is offered: only when it is not the account's own domain. */
export function domainBlockOffered(sender: string, accountAddress: string): boolean {
  return domainOf(sender) !== '' && domainOf(sender) !== domainOf(accountAddress);
}

/** The rule; `name` gets the address or the domain and gives the rule's shown name. */
export function blockSenderRule(sender: string, target: BlockTarget, junkFolderId: string, name: (value: string) => string): BlockRule {
  const address = sender.trim().toLowerCase();
  const domain = domainOf(address);
  const value = target === 'address' ? address : `@${domain}`;
  const conditions: BlockRule['conditions'] = target === 'address'
    ? [{ field: 'from', operator: 'equals', value: address }, { field: 'from', operator: 'endsWith', value: `<${address}>` }]
    : [{ field: 'from', operator: 'endsWith', value: `@${domain}` }, { field: 'from', operator: 'endsWith', value: `@${domain}>` }];
  return {
    id: `blocked-sender:${value}`,
    name: name(target === 'address' ? address : domain),
    enabled: true,
    order: 0,
    match: 'any',
    conditions,
    actions: [{ kind: 'move', destFolderId: junkFolderId }],
    stopProcessing: true,
  };
}
