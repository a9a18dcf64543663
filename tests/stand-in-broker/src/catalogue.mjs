// The stand-in's connector catalogue: three apps with the shapes the console shows (auth options,
// setup guides, scopes, tool previews and runtime summaries). No connector reaches its provider.

const tool = (id, title, risk, mode) => ({ id, title, risk, mode });

const CONNECTORS = [
  {
    id: 'github',
    displayName: 'GitHub',
    status: 'available',
    authType: 'api_key',
    authOptions: [
      {
        id: 'api-key',
        label: 'Personal access token',
        type: 'api_key',
        instructions:
          'Create a fine-grained personal access token with read access to the repositories the agent may use.',
        setupInstructions: [
          'Open GitHub settings, Developer settings, Personal access tokens.',
          'Create a fine-grained token.',
          'Paste it here.',
        ],
        capabilityLimits: ['Only the repositories the token can reach.'],
        riskNotes: ['Issue creation writes to your repositories and is held for approval.'],
      },
    ],
    description: 'Repositories, issues and pull requests.',
    setupGuide: {
      kind: 'api_key',
      title: 'Connect GitHub',
      primaryAction: 'Save token',
      accountIdPlaceholder: 'default',
      credentialLabel: 'Personal access token',
      steps: ['Create a fine-grained personal access token.', 'Paste the token and save it to the local vault.'],
    },
    scopes: [
      { id: 'repo:read', risk: 'low', description: 'Read repositories and issues' },
      { id: 'issues:write', risk: 'medium', description: 'Open and comment on issues' },
    ],
    toolPreview: [
      tool('github.repo.read', 'Read a repository', 'low', 'read'),
      tool('github.issue.list', 'List issues', 'low', 'read'),
      tool('github.issue.create', 'Create an issue', 'medium', 'write'),
    ],
    runtime: { status: 'complete', healthCheck: true },
  },
  {
    id: 'telegram',
    displayName: 'Telegram',
    status: 'available',
    authType: 'api_key',
    authOptions: [
      {
        id: 'bot-token',
        label: 'Bot token',
        type: 'api_key',
        instructions: 'Ask BotFather for a bot token and paste it here.',
      },
    ],
    description: 'Send messages and read updates through a bot.',
    setupGuide: {
      kind: 'api_key',
      title: 'Connect Telegram',
      primaryAction: 'Save bot token',
      credentialLabel: 'Bot token',
      steps: ['Create a bot with BotFather.', 'Paste the bot token and save it to the local vault.'],
    },
    scopes: [
      { id: 'updates:read', risk: 'low', description: 'Read messages sent to the bot' },
      { id: 'messages:send', risk: 'high', description: 'Send messages as the bot' },
    ],
    toolPreview: [
      tool('telegram.updates.read', 'Read updates', 'low', 'read'),
      tool('telegram.message.send', 'Send a message', 'high', 'write'),
    ],
    runtime: { status: 'complete', healthCheck: true },
  },
  {
    id: 'slack',
    displayName: 'Slack',
    status: 'available',
    authType: 'api_key',
    authOptions: [
      {
        id: 'bot-token',
        label: 'Bot token',
        type: 'api_key',
        instructions: 'Install the app to your workspace and copy its bot token.',
      },
      {
        id: 'mcp',
        label: 'MCP server',
        type: 'mcp_adapter',
        adapter: 'slack-mcp',
        serverHint: 'Runs beside the broker on this Mac.',
      },
    ],
    description: 'Channels and messages of one workspace.',
    scopes: [
      { id: 'channels:read', risk: 'low', description: 'List channels' },
      { id: 'chat:write', risk: 'medium', description: 'Post messages' },
    ],
    toolPreview: [
      tool('slack.channels.list', 'List channels', 'low', 'read'),
      tool('slack.message.post', 'Post a message', 'medium', 'write'),
      tool('slack.file.upload', 'Upload a file', 'medium', 'write'),
    ],
    // Reported as partial so the console shows a connector with tools still missing.
    runtime: { status: 'partial', healthCheck: false, missing: ['slack.file.upload'] },
  },
];

function connectorRecord(connector, connected) {
  const { runtime, ...fields } = connector;
  const missing = runtime.missing ?? [];
  return {
    ...fields,
    tools: connector.toolPreview.length,
    authReady: connected,
    runtime: {
      status: runtime.status,
      healthCheck: runtime.healthCheck,
      liveTools: connector.toolPreview.map((entry) => entry.id).filter((id) => !missing.includes(id)),
      missingTools: missing,
    },
  };
}

// The catalogue as GET /v1/connectors answers it; `isConnected(id)` tells which apps have a
// connected account.
export function connectorList(isConnected) {
  return CONNECTORS.map((connector) => connectorRecord(connector, isConnected(connector.id)));
}

export function findConnector(id) {
  return CONNECTORS.find((connector) => connector.id === id) ?? null;
}

export function findTool(connector, toolId) {
  return connector.toolPreview.find((entry) => entry.id === toolId) ?? null;
}
