<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ui_statview::PeerProxy</name>
    <message numerus="yes">
        <source>%n 天前</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 天后</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时前</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时后</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 分钟前</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 分钟后</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 秒前</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 秒后</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ui_statview::PeerTableModel</name>
    <message>
        <source>设备名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通讯模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tolvex mac地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tolvex 内网ip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本机对外通信ip:port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最近活动时间</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ui_statview::StatusLine</name>
    <message>
        <source>边缘节点报错：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>管理密码被拒绝 (-k / TOLVEXA_KEY)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>需要管理密码 (-k / TOLVEXA_KEY)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应答格式错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>边缘节点未运行或端口不对 (-t)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络出错</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>边缘节点无应答</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>边缘节点应答超时未完</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据报被系统丢弃 (rmem_max)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新出错</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制错误信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在等待 %1 上的边缘节点应答…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（已 %1 秒）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未能从 %1 取得列表（自 %2 起）：%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1，更新于 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；刷新失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；正在等待应答（已 %1 秒）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；正在搜索…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；搜索式无效：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；搜索超过 1 秒，已放弃，显示全部行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>边缘节点：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>共 %n 个客户端</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>显示 %1 / %n 个客户端</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ui_statview::TableCopy</name>
    <message>
        <source>复制行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制单元格</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ui_statview::Window</name>
    <message>
        <source>tolvex网络客户端列表(不包括本机)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;搜索:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tolvexa Device Monitor</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
