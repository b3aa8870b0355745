import type { ActionTable } from '../core/contract';
import { isKnownName } from './names';

// The frame installs the tables of every controller on one view, so a name may belong to one
// controller only, and only names of the known lists may be used.

export interface RegistryRefusal {
  readonly name: string;
  readonly message: string;
}

export interface ActionRegistry {
  /**
   * Adds a controller's table. Refuses the whole table (nothing is added) when one of its names
   * is unknown or already taken by another controller; answers the refusals, empty on success.
   */
  register(owner: string, table: ActionTable): readonly RegistryRefusal[];
  /** The owner of a name, or undefined. */
  ownerOf(name: string): string | undefined;
  /** Every table registered, in order. */
  tables(): readonly ActionTable[];
}

export function createActionRegistry(isKnown: (name: string) => boolean = isKnownName): ActionRegistry {
  const owners = new Map<string, string>();
  const tables: ActionTable[] = [];
  return {
    register(owner, table) {
      const refusals: RegistryRefusal[] = [];
      for (const name of Object.keys(table)) {
        const taken = owners.get(name);
        if (!isKnown(name)) refusals.push({ name, message: `Action inconnue : « ${name} ».` });
        else if (taken !== undefined) refusals.push({ name, message: `Action « ${name} » déjà enregistrée par « ${taken} ».` });
      }
      if (refusals.length > 0) return refusals;
      for (const name of Object.keys(table)) owners.set(name, owner);
      tables.push(table);
      return refusals;
    },
    ownerOf: (name) => owners.get(name),
    tables: () => tables,
  };
}
